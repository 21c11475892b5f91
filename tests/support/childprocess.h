#pragma once

#include <functional>
#include <grp.h>
#include <pwd.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace orvessa {

// Runs work in a forked child and hands back the text it returns: for steps
// that must run as another user, or whose end must not end the test.
inline std::string inChildProcess(const std::function<std::string()> &work)
{
    int out[2];
    if (::pipe(out) != 0)
        return "no pipe";
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(out[0]);
        {
            const std::string text = work();
            (void)!::write(out[1], text.data(), text.size());
        }
        ::_exit(0);
    }
    ::close(out[1]);
    std::string text;
    char buffer[512];
    for (ssize_t n; (n = ::read(out[0], buffer, sizeof buffer)) > 0;)
        text.append(buffer, size_t(n));
    ::close(out[0]);
    ::waitpid(child, nullptr, 0);
    return text;
}

// Gives up root for the user nobody, for good; false where that cannot be.
inline bool becomeNobody()
{
    const passwd *nobody = ::getpwnam("nobody");
    return nobody && ::setgroups(0, nullptr) == 0 && ::setgid(nobody->pw_gid) == 0 && ::setuid(nobody->pw_uid) == 0;
}

} // namespace orvessa

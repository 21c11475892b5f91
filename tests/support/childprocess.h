#pragma once

#include <functional>
#include <grp.h>
#include <pwd.h>
#include <signal.h>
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

// A holder of a device in a child of its own, as a second program: hold
// opens the device in the child and calls held with whether it did, which
// returns when the holder ends; killed, the child lets go at once.
struct HolderProcess {
    pid_t pid = -1;
    int done = -1;
    bool opened = false;
    explicit HolderProcess(const std::function<void(const std::function<void(bool)> &held)> &hold)
    {
        int ready[2], end[2];
        if (::pipe(ready) != 0 || ::pipe(end) != 0)
            return;
        pid = ::fork();
        if (pid == 0) {
            ::close(ready[0]);
            ::close(end[1]);
            hold([&](bool held) {
                const char ok = held ? '1' : '0';
                (void)!::write(ready[1], &ok, 1);
                char byte;
                (void)!::read(end[0], &byte, 1);
            });
            ::_exit(0);
        }
        ::close(ready[1]);
        ::close(end[0]);
        char ok = '0';
        opened = ::read(ready[0], &ok, 1) == 1 && ok == '1';
        ::close(ready[0]);
        done = end[1];
    }
    // Lets the child go and waits for its end.
    void release()
    {
        if (done >= 0)
            ::close(done);
        done = -1;
        if (pid > 0)
            ::waitpid(pid, nullptr, 0);
        pid = -1;
    }
    void kill()
    {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
        pid = -1;
    }
    ~HolderProcess()
    {
        if (done >= 0)
            ::close(done);
        if (pid > 0)
            ::waitpid(pid, nullptr, 0);
    }
};

} // namespace orvessa

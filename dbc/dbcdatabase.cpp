/*
 * Gathers the messages of several files into one map keyed by identifier and keeps a report for
 * each load. addFile() fetches the bytes and addBytes() parses and merges them. Both return a
 * reference to the newest report, which holds only until the next load, as the vector may then
 * move its elements.
 */
#include "dbc/dbcdatabase.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>

namespace orvessa {

const DbcFileReport &DbcDatabase::addFile(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    std::string bytes;
    if (in)
        bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    if (!in && !in.eof()) {
        // Taken at once, before building the report can change errno.
        const int why = errno;
        DbcFileReport report;
        report.file = path;
        report.errors.push_back({path, 0, std::string("expected a file that can be read: ") + std::strerror(why)});
        m_files.push_back(std::move(report));
        return m_files.back();
    }
    return addBytes(bytes, path);
}

const DbcFileReport &DbcDatabase::addBytes(std::string_view bytes, const std::string &fileName)
{
    DbcFile file = readDbc(bytes, fileName);
    DbcFileReport report;
    report.file = fileName;
    // Messages that replace earlier ones count too, so the reports together can exceed
    // messageCount().
    report.messages = int(file.messages.size());
    report.errors = std::move(file.errors);
    report.windows1252 = file.windows1252;
    for (DbcMessage &message : file.messages) {
        const uint32_t key = messageKey(message.id, message.extended);
        auto it = m_messages.find(key);
        if (it != m_messages.end()) {
            // Written before the assignment below, which overwrites the old name and file and
            // empties the new message.
            report.replacements.push_back(messageIdText(message.id) + " " + message.name + " replaces "
                                          + it->second.name + " of " + it->second.file);
            it->second = std::move(message);
        } else {
            m_messages.emplace(key, std::move(message));
        }
    }
    m_files.push_back(std::move(report));
    return m_files.back();
}

std::vector<const DbcMessage *> DbcDatabase::messages() const
{
    std::vector<const DbcMessage *> all;
    all.reserve(m_messages.size());
    for (const auto &entry : m_messages)
        all.push_back(&entry.second);
    // The key's top bit marks extended identifiers, so standard 0x7FF sorts before extended 0x1,
    // whose key is 0x80000001.
    std::sort(all.begin(), all.end(), [](const DbcMessage *a, const DbcMessage *b) {
        return messageKey(a->id, a->extended) < messageKey(b->id, b->extended);
    });
    return all;
}

// Reports are never removed, so one bad load keeps this true whatever is loaded later.
bool DbcDatabase::hasErrors() const
{
    return std::any_of(m_files.begin(), m_files.end(), [](const DbcFileReport &f) { return !f.errors.empty(); });
}

} // namespace orvessa

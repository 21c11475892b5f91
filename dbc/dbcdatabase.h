#pragma once

#include "dbc/dbcreader.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace orvessa {

// What loading one file gave, for the list of loaded files.
struct DbcFileReport {
    std::string file;
    int messages = 0; // read whole from this file
    std::vector<DbcError> errors;
    // A message of this file took the identifier of one loaded before:
    // "0x106 DI_torque1 replaces DI_torque1 of first.dbc".
    std::vector<std::string> replacements;
    bool windows1252 = false;
};

// The messages of every loaded file, found by identifier. A file loaded
// later wins for an identifier both files describe.
class DbcDatabase {
public:
    // Reads a file from disk; one that cannot be read gives an error and no messages.
    const DbcFileReport &addFile(const std::string &path);
    // The same for bytes read elsewhere; fileName names them in errors.
    const DbcFileReport &addBytes(std::string_view bytes, const std::string &fileName);

    const DbcMessage *find(uint32_t id, bool extended) const
    {
        const auto it = m_messages.find(messageKey(id, extended));
        return it == m_messages.end() ? nullptr : &it->second;
    }
    size_t messageCount() const { return m_messages.size(); }
    // Every message, by identifier, standard ones first.
    std::vector<const DbcMessage *> messages() const;
    const std::vector<DbcFileReport> &files() const { return m_files; }
    bool hasErrors() const;

private:
    std::unordered_map<uint32_t, DbcMessage> m_messages;
    std::vector<DbcFileReport> m_files;
};

} // namespace orvessa

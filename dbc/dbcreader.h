#pragma once

#include "dbc/dbcmodel.h"

#include <string>
#include <string_view>
#include <vector>

namespace orvessa {

// What in a file could not be read: where, and what was expected there.
struct DbcError {
    std::string file;
    int line = 0; // 0: the file as a whole
    std::string what;

    std::string text() const;
};

// What one file gives: its messages, each read whole, and its errors.
struct DbcFile {
    std::string name;
    std::vector<DbcMessage> messages; // in the file's order
    std::vector<DbcError> errors;
    bool windows1252 = false; // the file was no UTF-8 and was read as Windows-1252
};

// Reads the bytes of a DBC file; fileName goes into the messages and errors.
// A message with a signal that cannot be read is left out, with the reason,
// so no message comes back with part of its signals.
DbcFile readDbc(std::string_view bytes, const std::string &fileName);

} // namespace orvessa

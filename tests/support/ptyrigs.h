#pragma once

#include "serial/portdevices.h"
#include "serial/serialportcomm.h"
#include "sim/ptypair.h"

#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace orvessa {

// Every byte value, over and over (and shifted every 251 bytes, so a chunk
// cut or repeated at any length shows), so bytes 0, 13 and 255 all travel.
inline std::string bytePattern(size_t n, unsigned seed = 0)
{
    std::string out(n, '\0');
    for (size_t i = 0; i < n; ++i)
        out[i] = char((i * 7 + i / 251 + seed) & 0xFF);
    return out;
}

// A port on COM1 = the slave of a fresh pseudo-terminal pair, named for
// COM1 as ORVESSA_COM1 would name it and configured as the program does,
// collecting every chunk it delivers.
struct PtyRig {
    sim::PtyPair pair;
    PortDevices ports {{}, systemSerialDevices, [this](const std::string &variable) {
                           return variable == "ORVESSA_COM1" ? pair.slavePath() : std::string();
                       }};
    SerialPortComm comm {ports};
    std::string received;
    std::vector<size_t> chunkSizes;
    std::vector<std::string> losses;

    PtyRig()
    {
        comm.setCommPort(1);
        comm.setSettings("921600,N,8,1");
        comm.setRThreshold(1);
        comm.setInputMode(1);
        comm.onComm = [this] {
            if (comm.commEvent() != CommControl::kEvReceive)
                return;
            const std::string chunk = comm.input();
            chunkSizes.push_back(chunk.size());
            received += chunk;
        };
        comm.onLost = [this](const std::string &reason) { losses.push_back(reason); };
    }

    // What has reached the master so far, reading without blocking.
    size_t drainMaster(std::string &out)
    {
        while (pair.readSome(out, std::chrono::milliseconds(0)) > 0) {
        }
        return out.size();
    }
};

// The reader's side of a fresh pseudo-terminal, opened as the port opens it.
struct ReaderRig {
    sim::PtyPair pty;
    int fd = -1;
    std::atomic<int> news{0};

    ReaderRig() { fd = ::open(pty.slavePath().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK); }
    ~ReaderRig()
    {
        if (fd >= 0)
            ::close(fd);
    }
    std::function<void()> counter()
    {
        return [this] { ++news; };
    }
};

} // namespace orvessa

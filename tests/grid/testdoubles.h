#pragma once

#include "common/captionview.h"
#include "common/counterclock.h"

#include <string>

namespace orvessa {

// A counter that moves on by step counts at every reading.
class StepClock final : public CounterClock {
public:
    int64_t now = 0;
    int64_t step = 1000;
    bool read(int64_t &value) override
    {
        now += step;
        value = now;
        return true;
    }
    int64_t frequency() override { return 1000; }
};

// A caption that remembers its text and how often it was set.
class RecordingCaption final : public CaptionView {
public:
    std::string text = "0";
    int sets = 0;
    void setCaption(const std::string &caption) override
    {
        text = caption;
        ++sets;
    }
};

} // namespace orvessa

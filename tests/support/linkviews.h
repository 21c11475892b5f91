#pragma once

#include "common/noticepanel.h"
#include "serial/returnwatch.h"
#include "serial/wallclock.h"
#include "tests/support/faketicktimer.h"
#include "tests/support/recorders.h"

#include <string>

namespace orvessa {

// A wall clock that reads what the test set.
class FakeWallClock final : public WallClock {
public:
    QDateTime time {QDate(2024, 3, 1), QTime(3, 12, 6)};
    QDateTime now() override { return time; }
};

// What a SerialLink works with besides its port, port numbers and stamps:
// captions that record, message boxes as a list, and the watch for a lost
// device on a timer stepped by hand and a clock set by hand.
struct LinkViews {
    explicit LinkViews(CommControl &comm, std::string command4Before = {}, std::string command3Before = {})
        : command4(std::move(command4Before)), command3(std::move(command3Before)),
          notices(notice, noticeToolTip, noticeTimer, 16, "idle"), watch(comm, watchTimer, wallClock, notices)
    {
    }

    RecordingCaption command4;
    RecordingCaption command3;
    RecordingCaption panel {"Not Setting"};
    RecordingCaption notice;
    RecordingCaption noticeToolTip;
    RecordingFeedback feedback {&panel};
    FakeTickTimer watchTimer;
    FakeWallClock wallClock;
    FakeTickTimer noticeTimer;
    NoticePanel notices;
    ReturnWatch watch;
};

} // namespace orvessa

#include "ui/captureindexsource.h"

#include <memory>

namespace orvessa {

IndexSource captureIndexSource(CaptureSnapshot snapshot)
{
    auto shared = std::make_shared<const CaptureSnapshot>(std::move(snapshot));
    const uint64_t count = shared->count();
    return {count, [shared](uint64_t first, const IndexSource::Take &take) {
                return shared->forEachFrom(first, [&take](const CapturedFrame &c) {
                    IndexFrame f;
                    f.timeUs = c.frame.timeUs;
                    f.id = c.frame.id;
                    f.extended = c.frame.extended;
                    f.remote = c.frame.remote;
                    f.sent = c.frame.dir == Direction::Tx;
                    f.whole = isFrame(c.verdict);
                    f.size = c.frame.remote ? 0 : c.frame.dlc;
                    f.data = c.frame.data;
                    return take(f);
                });
            }};
}

} // namespace orvessa

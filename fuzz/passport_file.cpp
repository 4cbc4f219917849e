// The settings passport's file reader on arbitrary bytes: a file is read whole
// or refused with a message in both languages, and nothing refused plans a write.
#include "FuzzSupport.h"
#include "devices/Frame.h"
#include "devices/Passport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // An exact copy: a read past the end is a read outside the allocation.
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const passport::TFileRead read = passport::FromFile(bytes);
    FUZZ_CHECK(read.Passport.has_value() == read.Error.IsEmpty());
    if (!read.Passport) {
        FUZZ_CHECK(!read.Error.Ru.isEmpty() && !read.Error.En.isEmpty());
        return 0;
    }
    const passport::TPassport& p = *read.Passport;
    // What was read is written the same way and reads back to the same values.
    const passport::TFileRead again = passport::FromFile(passport::ToFile(p));
    FUZZ_CHECK(again.Passport && again.Passport->Values == p.Values && again.Passport->Kind == p.Kind);
    for (const bool calibration : {false, true}) {
        const passport::TWritePlan plan = passport::PlanWrite(p, "001", calibration);
        FUZZ_CHECK(plan.Refusal.IsEmpty() != plan.Writes.empty());
        for (const passport::TWrite& w : plan.Writes) {
            // One whole frame each, no longer than the protocol's longest.
            FUZZ_CHECK(w.Request.endsWith('\r') && w.Request.indexOf('\r') == w.Request.size() - 1);
            FUZZ_CHECK(w.Request.size() <= devices::LongestFrame + 1 && !w.Settings.empty());
        }
    }
    return 0;
}

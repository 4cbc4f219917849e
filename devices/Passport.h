#pragma once

#include "devices/DeviceKind.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

// A device's settings kept in a file: which requests read them and which write
// them (made by each model's own decoders, checks and encoders), the file
// itself, and the run of requests that saves, compares and writes them back.
namespace passport {

using devices::TDeviceKind;

// A text in both languages of the faces: the window speaks Russian, the
// command line English under LANG=C.
struct TText {
    QString Ru;
    QString En;
    QString In(bool english) const { return english ? En : Ru; }
    bool IsEmpty() const { return Ru.isEmpty() && En.isEmpty(); }
};

enum class TSettingType {
    Digits, // a number in a fixed field of digits; the comma stands where the page shows it
    Choice, // an item of a list, named in the file
    Level,  // a level as the page shows it: a sign and four characters with one point
};

struct TSetting {
    QString Key;     // stable English snake_case, the name in the file
    QString Caption; // as the page shows it
    QString Unit;    // as the page shows it; empty when the row has none
    TSettingType Type = TSettingType::Digits;
    int Width = 0;       // digits on the wire
    int Decimals = 0;    // of them after the comma
    QStringList Choices; // item index = wire code
    int Read = 0;        // the read that carries it
    bool Writable = true;
    bool Calibration = false; // factory calibration: read and written only when asked
};

struct TRead {
    TText What;
    bool Calibration = false;
    bool Info = false; // the identification or version text, not settings
};

struct TModel {
    TDeviceKind Kind = TDeviceKind::None;
    std::vector<TSetting> Settings;
    std::vector<TRead> Reads;
};

// One value per setting of the model: the digits as they travel, the index of
// a choice, a level as the page shows it; empty where there is none.
using TValues = std::vector<QString>;

// Nothing for a model whose panel reads no settings.
const TModel* ModelOf(TDeviceKind kind);
// What to say when asked for the settings of such a model.
TText NoSettingsText(TDeviceKind kind);
int SettingIndex(const TModel& model, const QString& key);

// A value as a technician reads it: page form with the decimal comma (a point
// in English), the name of a choice; a dash for none.
QString Shown(const TSetting& setting, const QString& value, bool english = false);

struct TPassport {
    TDeviceKind Kind = TDeviceKind::None;
    QByteArray Address; // of the device it was read from; never written to a device
    QDateTime Saved;
    QString Info; // identification or version text; empty where the model has none
    bool Calibration = false;
    TValues Values;
};

// A passport is a few kilobytes; a larger file is not read at all.
inline constexpr qsizetype MaxFileSize = 256 * 1024;

QByteArray ToFile(const TPassport& passport);
struct TFileRead {
    std::optional<TPassport> Passport;
    TText Error; // names what is wrong; empty when the file was read
};
TFileRead FromFile(const QByteArray& bytes);

// The requests that write a passport, each checked by the model's own checks
// before any goes out.
struct TWrite {
    QByteArray Request;
    char Letter = 0; // of the acknowledgement
    std::vector<int> Settings;
    TText What;
};
struct TWritePlan {
    std::vector<TWrite> Writes;
    TText Refusal; // the first value that fails; then no write at all
};
// calibration: the factory calibration too (after the technician confirmed it).
TWritePlan PlanWrite(const TPassport& file, const QByteArray& number, bool calibration);

enum class TOperation { Save, Compare, Write };

// What became of each setting in a write.
enum class TOutcome {
    Confirmed,   // written, and read back as the file has it
    Differs,     // written, read back different
    NotWritten,  // refused by the device, or not reached before a cut
    Unconfirmed, // written, the read-back cut off
    Unknown,     // the run was cut while this write waited for its answer
    ReadOnly,    // never written (the line speed)
    Skipped,     // factory calibration not asked for
};
TText OutcomeText(TOutcome outcome);

enum class TCut { None, LinkLost, Stopped, Cancelled, BadAnswer, PortLost };

// One save, compare or write, step by step; the face sends Request(), hands
// back each answer to it, and calls Cut when the run cannot go on.
class TJob {
public:
    // Tries of one request whose answer does not read before the run is cut.
    static constexpr int TriesPerStep = 3;

    // Save: every read of the model (the calibration's only when asked).
    static TJob Save(TDeviceKind kind, QByteArray number, bool calibration);
    // Compare: the reads of what the file holds.
    static TJob Compare(const TPassport& file, QByteArray number);
    // Write: the plan, each group read back after its last write.
    static TJob Write(const TPassport& file, QByteArray number, const TWritePlan& plan, bool calibration);

    TOperation Operation() const { return FOperation; }
    TDeviceKind Kind() const { return FKind; }
    // The request to send now; empty once the run has ended.
    QByteArray Request() const;
    bool Ended() const { return FStep >= int(FSteps.size()) || FCut != TCut::None; }
    // The answer to Request(). False when it is not one: the same request is
    // to go out again, and after TriesPerStep such answers the run is cut.
    bool Answer(const QByteArray& frame);
    void Cut(TCut why);

    int Step() const { return FStep; } // 0-based, steps done
    int StepCount() const { return int(FSteps.size()); }
    TText StepText(int step) const;
    TCut CutBy() const { return FCut; }
    const QByteArray& LastBadAnswer() const { return FBadAnswer; }
    int WritesAcknowledged() const;

    const TValues& Device() const { return FDevice; }
    const QString& Info() const { return FInfo; }
    const TValues& File() const { return FFile; }
    // Write: per setting; empty for the other operations.
    std::vector<TOutcome> Outcomes() const;
    // Whether the device's value of a setting has been read.
    bool ReadBack(int setting) const;
    // Compare: the settings whose file and device values differ (both read).
    std::vector<int> Differences() const;
    // Save: what was read, as a passport.
    TPassport Passport(const QDateTime& saved) const;

private:
    TJob(TOperation operation, TDeviceKind kind, QByteArray number, bool calibration);
    void AddReads();

    struct TStep {
        bool Write = false;
        int Index = 0; // into the model's reads or the plan's writes
    };
    void StepDone();

    TOperation FOperation;
    TDeviceKind FKind;
    QByteArray FNumber;
    bool FCalibration = false;
    std::vector<TStep> FSteps;
    std::vector<TWrite> FWrites;
    int FStep = 0;
    int FTries = 0;
    TCut FCut = TCut::None;
    QByteArray FBadAnswer;
    TValues FDevice;
    TValues FFile;
    QString FInfo;
    std::vector<char> FAcknowledged; // per write: 1 acknowledged, 0 refused or not reached
    int FInFlight = -1;              // the write a cut caught unanswered
    std::vector<char> FReadBack;     // per read: 1 once answered
};

} // namespace passport

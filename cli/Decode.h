#pragma once

#include "devices/DeviceKind.h"
#include "devices/Values.h"

#include <QByteArray>
#include <QString>

namespace cli {

// What can be read of a model besides its status.
enum class TReadWhat { Settings, Statistics, Version, Calibration };

// The status request of a model.
QByteArray StatusRequest(devices::TDeviceKind kind, const QByteArray& number);

// What reading one item of a model takes: the request, the letter of its
// answer and what the answer carries.
struct TReadPlan {
    QByteArray Request;
    char Letter = 0;
    QString Refusal; // why the model cannot read it; then nothing is sent
    // The identification answer is read without its checksum and carries no
    // address of the one asked, as the panel reads it.
    bool Checksummed = true;
    devices::TItem Item = devices::TItem::Status;
};
TReadPlan PlanRead(devices::TDeviceKind kind, TReadWhat what, const QByteArray& number, int channel);

// The three characters of an answer's address; empty when the frame is too short.
QByteArray AnswerAddress(const QByteArray& frame);

} // namespace cli

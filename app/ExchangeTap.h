#pragma once

#include <QByteArray>

// Why the exchange a tap waits on cannot go on.
enum class TExchangeEnd { LinkLost, Stopped, ModelChanged, PortLost };

// Something beside the panel that puts its own requests into the panel's
// one-shot slot and takes their answers before the panel sees them.
class TExchangeTap {
public:
    virtual ~TExchangeTap() = default;
    // Every answer, first. True when it answered the tap's own request: the
    // panel then does not see it and only sends the next request.
    virtual bool TakeAnswer(const QByteArray& frame) = 0;
    virtual void ExchangeEnded(TExchangeEnd why) = 0;
};

#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

// Writes to the file `to` what `from` holds with each `before` replaced by
// `after`: a stored file edited by hand.
inline bool CopyReplacing(const QString& from, const QString& to, const QByteArray& before, const QByteArray& after)
{
    QFile in(from);
    QFile out(to);
    if (!in.open(QIODevice::ReadOnly) || !out.open(QIODevice::WriteOnly))
        return false;
    const QByteArray text = in.readAll().replace(before, after);
    return out.write(text) == text.size();
}

#pragma once

#include <QByteArray>
#include <QString>

// Utility functions shared by the program and the plug-in libraries: a
// toolbox of stateless helpers, called without creating any object.
namespace TSUtils {

// Reversible scrambler of stored passwords. Every clear byte becomes two
// characters; stored settings and the plug-ins' check of the host's identity
// answer rely on this exact format, so it must never change.
QByteArray Scramble(const QByteArray &text);
QByteArray Unscramble(const QByteArray &text);
// Text forms: the clear text travels as UTF-8 bytes.
QString Scramble(const QString &text);
QString Unscramble(const QString &text);

} // namespace TSUtils

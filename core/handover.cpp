#include "core/handover.h"

#include "base/programfolder.h"
#include "base/translatorstrings.h"
#include "base/xmldocument.h"
#include "core/fosivano.h"
#include "core/strings.h"
#include "platform/exchangeblock.h"
#include "platform/instancechannel.h"
#include "platform/instancelock.h"
#include "platform/sharedblock.h"

#include <QDeadlineTimer>
#include <QFileInfo>
#include <QThread>

#include <algorithm>
#include <cstdio>

namespace {

constexpr int HandOverPollMs = 50;

// The texts of a failure in the language the user chose: read from the
// settings only when something must be said.
void useChosenLanguage()
{
    XmlDocument settings;
    if (!settings.loadFromFile(ProgramFolder::filePath(QStringLiteral("Options.xml"))))
        return;
    const XmlElement *language = settings.root()->child(QStringLiteral("Language"));
    if (!language || language->value().compare(QLatin1String("English"), Qt::CaseInsensitive) == 0)
        return;
    const QString file = TranslatorStrings::languageFile(language->value());
    if (file.isEmpty())
        return;
    static TranslatorStrings strings;
    if (strings.count() == 0)
        Strings::RegisterStrings(strings);
    strings.loadFromFile(file);
}

// One line on standard error; the text comes with its arguments filled.
int fail(const QString &text, const QStringList &arguments = {})
{
    useChosenLanguage();
    std::fprintf(stderr, "Sivano: %s\n", qPrintable(Strings::formatText(text, arguments)));
    return 1;
}

int remainingMs(const QDeadlineTimer &deadline)
{
    return int(std::max<qint64>(deadline.remainingTime(), 1));
}

} // namespace

namespace HandOver {

int run(const QString &channel, const QStringList &arguments)
{
    const bool hasItem = !arguments.isEmpty();
    const QString argument = hasItem ? arguments.first() : QString();
    // An address goes over as it is; a file name is made whole, as the
    // running copy has another working folder.
    const bool address = argument.contains(QLatin1String("://"));
    const QString text = address ? argument.trimmed() : QFileInfo(argument).absoluteFilePath();
    if (hasItem) {
        // The address itself is never printed: it may hold a login.
        if (text.toUtf8().size() > ShortText::MaxBytes)
            return fail(address ? Strings::HandOverLongAddress : Strings::HandOverLongFile,
                        {QString::number(ShortText::MaxBytes)});
        if (!address && !QFileInfo(text).isFile())
            return fail(Strings::HandOverNoFile, {text});
    }

    // One hand-over at a time: the block has one field for each kind of
    // item, and the running copy may be asking the user about the one
    // before. A lock that cannot be had at all is no reason to give up.
    InstanceLock turn(QStringLiteral("SivanoHandOver"));
    const QDeadlineTimer turnDeadline(AnswerWaitMs);
    InstanceLock::Result got = turn.tryLock();
    while (got == InstanceLock::Result::Busy && !turnDeadline.hasExpired()) {
        QThread::msleep(HandOverPollMs);
        got = turn.tryLock();
    }
    if (got == InstanceLock::Result::Busy)
        return fail(Strings::HandOverBusy);

    // The running copy opens its channel once its main window is built.
    const QDeadlineTimer listening(ListenWaitMs);
    bool answered = false;
    while (!(answered = InstanceClient::send(channel, TfoSivano::CmdRestore, 0, nullptr, remainingMs(listening)))
           && !listening.hasExpired())
        QThread::msleep(HandOverPollMs);
    if (!answered)
        return fail(Strings::HandOverNoAnswer, {QString::number(ListenWaitMs / 1000)});
    if (!hasItem)
        return 0;

    ExchangeBlock block;
    const bool opened = block.open();
    if (!block.notice().isEmpty())
        std::fprintf(stderr, "Sivano: %s\n", qPrintable(block.notice()));
    if (!opened)
        return fail(Strings::HandOverNoBlock, {block.errorString()});
    qint32 taken = 0;
    if (address) {
        block.SetUrl(text);
        block.close();
        if (!InstanceClient::send(channel, TfoSivano::CmdAddUrl, 0, &taken, AnswerWaitMs) || taken != 1)
            return fail(Strings::HandOverAddressNotTaken);
        return 0;
    }
    block.SetFilePath(text);
    block.close();
    if (!InstanceClient::send(channel, TfoSivano::CmdOpenFile, 0, &taken, AnswerWaitMs) || taken != 1)
        return fail(Strings::HandOverFileNotTaken, {text});
    return 0;
}

} // namespace HandOver

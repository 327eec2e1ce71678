/*
 * Plays an assistant script: an XML file from the program's own script folder whose root names a
 * Start item and holds items of type say, action or case, plus a Register list of commands.
 * ExecuteScript loads the file and the character, registers the commands and calls Run, which
 * steps from item to item until one speaks or an action stops the run. The character's
 * balloonHidden and commandChosen signals, and answers from the question balloon, each call Run
 * again to continue. When the watched form closes, hides or is destroyed, EndScript stops the
 * script and hides the character.
 */
#include "ui/assistant/agentscript.h"

#include "base/filesafety.h"
#include "base/programfolder.h"
#include "core/sucker.h"
#include "ui/assistant/agentquestion.h"

#include <QEvent>
#include <QEventLoop>
#include <QFileInfo>
#include <QLabel>
#include <QTimer>

#include <utility>

namespace {

const QString TypeSay = QStringLiteral("say");
const QString TypeAction = QStringLiteral("action");
const QString TypeCase = QStringLiteral("case");

// An integer attribute: absent gives the default, text that is no number -1.
qint64 intAttribute(const XmlElement *item, const QString &name, qint64 absent)
{
    // The first attribute with the name decides: " 7 " gives 7, "x" gives -1, and absent gives the
    // default; toInt also fails on overflow, so "9999999999" gives -1.
    for (const auto &attribute : item->attributes()) {
        if (attribute.first == name) {
            bool ok = false;
            const int value = attribute.second.trimmed().toInt(&ok);
            return ok ? value : -1;
        }
    }
    return absent;
}

// "fast" and the like: false when absent or unreadable.
bool boolAttribute(const XmlElement *item, const QString &name)
{
    bool ok = false;
    const bool value = XmlElement::parseBool(TAgentScript::attributeOf(item, name).trimmed(), &ok);
    return ok && value;
}

// Screen coordinates of the character are 16-bit.
int cut16(qint64 value)
{
    // Keeps the low 16 bits and reads them as signed: 70000 becomes 4464, and 40000 becomes
    // -25536.
    return qint16(quint16(quint64(value) & 0xFFFF));
}

void logLine(const QString &text)
{
    // Without a controller the line is dropped.
    if (Sucker)
        Sucker->Log(QStringLiteral("Assistant: ") + text);
}

} // namespace

const QString TAgentScript::CommandsVoice = QStringLiteral("Sivano");

TAgentScript::TAgentScript(std::unique_ptr<AgentCharacter> control, QObject *parent)
    : QObject(parent)
    , AgentControl(std::move(control))
{
    setObjectName(QStringLiteral("AgentScript"));
    connectControl();
}

// A balloon still open is closed and deleted now; then the character is unloaded and disconnected.
TAgentScript::~TAgentScript()
{
    if (Question) {
        TfoAgentQuestion *balloon = Question;
        balloon->close();
        delete balloon;
    }
    Unload();
}

void TAgentScript::connectControl()
{
    if (!AgentControl)
        return;
    // Queued: a missing item raised from these reaches the application's
    // error handling (which logs it) instead of unwinding the character.
    connect(AgentControl.get(), &AgentCharacter::balloonHidden, this, &TAgentScript::AgentBalloonHide,
            Qt::QueuedConnection);
    connect(AgentControl.get(), &AgentCharacter::commandChosen, this, &TAgentScript::AgentCommand,
            Qt::QueuedConnection);
}

// Returns the first attribute with the name, or an empty string for a null element or no match, so
// a missing attribute and an empty one read the same.
QString TAgentScript::attributeOf(const XmlElement *element, const QString &name)
{
    if (!element)
        return QString();
    for (const auto &attribute : element->attributes()) {
        if (attribute.first == name)
            return attribute.second;
    }
    return QString();
}

// Looks at direct children only and returns the first exact name match; a null element gives null.
XmlElement *TAgentScript::childOf(const XmlElement *element, const QString &name)
{
    if (!element)
        return nullptr;
    for (int i = 0; i < element->childCount(); ++i) {
        XmlElement *child = element->childAt(i);
        if (child->name() == name)
            return child;
    }
    return nullptr;
}

// The name must match exactly, case included; any other name, such as "English", gets the same
// value as "english", and "spanish" and "catalan" share one value.
int TAgentScript::SpeechLanguageId(const QString &language)
{
    static const std::pair<const char *, int> table[] = {
        {"french", 0x040C},    {"english", 0x0409},  {"chinese", 0x0804},   {"italian", 0x0410},
        {"japanese", 0x0411},  {"korean", 0x0412},   {"norwegian", 0x0414}, {"croatian", 0x041A},
        {"polish", 0x0415},    {"czech", 0x0405},    {"portuguese", 0x0816}, {"danish", 0x0406},
        {"dutch", 0x0413},     {"romanian", 0x0418}, {"russian", 0x0419},   {"finnish", 0x040B},
        {"slovenian", 0x0424}, {"slovakian", 0x041B}, {"spanish", 0x0C0A},  {"catalan", 0x0C0A},
        {"german", 0x0407},    {"swedish", 0x041D},  {"greek", 0x0408},     {"thai", 0x041E},
        {"hebrew", 0x040D},    {"turkish", 0x041F},  {"hungarian", 0x040E},
    };
    for (const auto &[name, id] : table) {
        if (language == QLatin1String(name))
            return id;
    }
    return 0x0409;
}

QWidget *TAgentScript::FindControl(QWidget *parent, const QString &name)
{
    if (!parent || name.isEmpty())
        return nullptr;
    // Labels and pictures are painted by their parent and have no place of
    // their own to point at.
    const auto windowed = [](const QWidget *w) { return !qobject_cast<const QLabel *>(w); };
    // Direct children are checked before any grandchild, so a shallow match wins over a deeper
    // one; the name match ignores case, and labels are neither matched nor searched inside.
    const QList<QWidget *> children = parent->findChildren<QWidget *>(Qt::FindDirectChildrenOnly);
    for (QWidget *child : children) {
        if (windowed(child) && child->objectName().compare(name, Qt::CaseInsensitive) == 0)
            return child;
    }
    for (QWidget *child : children) {
        if (!windowed(child))
            continue;
        if (QWidget *found = FindControl(child, name))
            return found;
    }
    return nullptr;
}

void TAgentScript::loadScript()
{
    // Only the program's own script folder is played from.
    const QString folder = ProgramFolder::installedFilePath(QStringLiteral("Mentorix"));
    // An empty Script is refused as well; each failed check throws TAgentScriptError, which
    // ExecuteScript catches and logs.
    if (Script.isEmpty() || !FileSafety::liesInside(Script, folder))
        throw TAgentScriptError(QStringLiteral("Script not in the Mentorix folder: %1").arg(Script).toStdString());
    const QFileInfo info(Script);
    if (!info.isFile())
        throw TAgentScriptError(QStringLiteral("No script %1").arg(Script).toStdString());
    // The size is checked before the file is read, so an oversized file is never parsed.
    if (info.size() > MaxScriptSize)
        throw TAgentScriptError(QStringLiteral("Script %1 is too large").arg(Script).toStdString());
    if (!Document.loadFromFile(Script))
        throw TAgentScriptError(QStringLiteral("Script %1: %2").arg(Script, Document.errorString()).toStdString());
}

bool TAgentScript::characterAvailable() const
{
    return AgentControl && AgentControl->hasCharacter(Agent);
}

void TAgentScript::watchForm(QWidget *form)
{
    // Switching forms moves the event filter and the destroyed connection to the new form; null
    // only detaches.
    if (m_watched == form)
        return;
    if (m_watched)
        m_watched->removeEventFilter(this);
    disconnect(m_watchedGone);
    m_watched = form;
    if (!form)
        return;
    form->installEventFilter(this);
    // The script also ends on destroyed, not only through the filter; m_ended keeps EndScript from
    // running twice.
    m_watchedGone = connect(form, &QObject::destroyed, this, [this] {
        if (!m_ended)
            EndScript();
    });
}

bool TAgentScript::eventFilter(QObject *watched, QEvent *event)
{
    // A window closed (Escape, its close button) or destroyed takes its
    // explanation with it; one minimised keeps it.
    if (watched == m_watched && !m_ended
        && ((event->type() == QEvent::Hide && !event->spontaneous()) || event->type() == QEvent::Destroy
            || event->type() == QEvent::Close))
        EndScript();
    return QObject::eventFilter(watched, event);
}

void TAgentScript::EndScript()
{
    // m_ended makes SetCommand, AgentCommand and AgentBalloonHide do nothing until ExecuteScript
    // starts again, and clearing m_keepGoing stops a Run loop that is waiting inside a step.
    m_ended = true;
    m_keepGoing = false;
    CurrentItem.clear();
    CurrentType.clear();
    Answer.clear();
    JumpPending = false;
    if (m_watched)
        m_watched->removeEventFilter(this);
    disconnect(m_watchedGone);
    m_watched = nullptr;
    if (Question) {
        // Question is cleared before the close so nothing reaches the balloon through it
        // afterwards; deleteLater defers the deletion to the event loop, so code still running in
        // the balloon's handlers keeps its object.
        TfoAgentQuestion *balloon = Question;
        Question = nullptr;
        balloon->close();
        balloon->deleteLater();
    }
    if (AgentControl && CharacterLoaded && AgentControl->isConnected()) {
        try {
            // Hiding can throw, and ending the script must not.
            AgentControl->hide(true);
        } catch (const std::exception &) {
        }
    }
}

void TAgentScript::ExecuteScript(QWidget *form)
{
    try {
        m_ended = false;
        Form = form;
        watchForm(form);
        loadScript();
        if (!AgentControl)
            return;
        // The result of load is not used; characterAvailable decides below whether anything more
        // happens.
        AgentControl->setConnected(true);
        // It may be loaded from an earlier script already.
        AgentControl->load(Agent);
        if (characterAvailable())
            AgentControl->setLanguageId(SpeechLanguageId(Language));
        // Set whether or not the character became available, so Unload still asks to unload it by
        // name.
        CharacterLoaded = true;
        CurrentItem.clear();
        Answer.clear();
        CurrentType.clear();
        if (!characterAvailable())
            return;
        AgentControl->removeAllCommands();
        AgentControl->setCommandsVoice(CommandsVoice);
        AgentControl->setSoundEffectsOn(true);
        AgentControl->setIdleOn(true);
        // Each child of Register becomes a character command named after the element, with its
        // Value attribute as both caption and voice text; AgentCommand later finds the item to
        // jump to in the same element's Action attribute.
        if (const XmlElement *registered = childOf(Document.root(), QStringLiteral("Register"))) {
            for (int i = 0; i < registered->childCount(); ++i) {
                const XmlElement *command = registered->childAt(i);
                const QString value = attributeOf(command, QStringLiteral("Value"));
                AgentControl->addCommand(command->name(), value, value, true, true);
            }
        }
        // Errors that Run raises outside its per-item try, such as a missing item from FindItem,
        // end up in these handlers: TAgentScriptError is logged, and any other std::exception is
        // dropped.
        Run();
    } catch (const TAgentScriptError &e) {
        logLine(QString::fromUtf8(e.what()));
    } catch (const std::exception &) {
        // The program goes on without the assistant.
    }
}

void TAgentScript::Unload()
{
    // Only a connected character is unloaded; exceptions are swallowed, and if unload throws,
    // CharacterLoaded stays as it was.
    if (!AgentControl || !AgentControl->isConnected())
        return;
    try {
        if (CharacterLoaded)
            AgentControl->unload(Agent);
        CharacterLoaded = false;
        AgentControl->setConnected(false);
    } catch (const std::exception &) {
    }
}

void TAgentScript::SetCommand(const QString &name)
{
    if (m_ended)
        return;
    Answer = name;
    Run();
}

// A balloon gone after a say item continues the script; after a case item, Run opens the question
// balloon instead.
void TAgentScript::AgentBalloonHide()
{
    if (!m_ended && AgentControl && AgentControl->isConnected())
        Run();
}

void TAgentScript::AgentCommand(const QString &name)
{
    if (m_ended)
        return;
    // The name is kept as the answer for a case item; if it also names a Register command, the
    // script jumps to that command's Action item, which Run executes without calling Advance.
    Answer = name;
    if (const XmlElement *registered = childOf(Document.root(), QStringLiteral("Register"))) {
        if (const XmlElement *command = childOf(registered, name)) {
            CurrentItem = attributeOf(command, QStringLiteral("Action"));
            JumpPending = true;
        }
    }
    Run();
}

void TAgentScript::Run()
{
    // A case item whose spoken balloon has gone with no answer yet opens the question balloon and
    // returns; the answer arrives later through SetCommand or AgentCommand.
    if (CurrentType == TypeCase && Answer.isEmpty()) {
        AskQuestion(FindItem());
        return;
    }
    const QPointer<TAgentScript> self(this);
    m_keepGoing = true;
    int executed = 0;
    while (m_keepGoing) {
        // Bounds a run of items that never speak, such as actions whose Next loops back, which
        // would otherwise keep m_keepGoing true forever.
        if (executed == MaxItemsPerRun) {
            logLine(QStringLiteral("%1 stopped after %2 steps without speaking").arg(Script).arg(executed));
            m_keepGoing = false;
            break;
        }
        const XmlElement *item = nullptr;
        // At the start or after a jump, the current item runs as it is; otherwise Advance first
        // picks the next item from the current one's Next or the case answer. An empty Start ends
        // the run before anything executes.
        if (CurrentItem.isEmpty() || JumpPending) {
            if (CurrentItem.isEmpty()) {
                CurrentItem = attributeOf(Document.root(), QStringLiteral("Start"));
                if (CurrentItem.isEmpty())
                    break;
            }
            item = FindItem();
            JumpPending = false;
        } else {
            // Advance and FindItem sit outside the try, so a missing item leaves Run by exception
            // after the character has been unloaded.
            Advance(FindItem());
            item = FindItem();
        }
        try {
            ExecuteItem(item);
        } catch (const std::exception &) {
            // A step that fails is skipped; the flag says whether to go on.
        }
        // A wait inside the step lets the program run: the player may be
        // gone, or another script may have started.
        if (!self)
            return;
        ++executed;
    }
}

XmlElement *TAgentScript::FindItem()
{
    // An empty name gives null, which ExecuteItem ignores; a name with no item stops the loop,
    // unloads the character and throws.
    if (CurrentItem.isEmpty())
        return nullptr;
    if (XmlElement *item = childOf(Document.root(), CurrentItem))
        return item;
    m_keepGoing = false;
    const QString name = CurrentItem;
    Unload();
    throw TAgentScriptError((QStringLiteral("Unable to find item ") + name).toStdString());
}

// CurrentItem is cleared before the choice, so an unknown type, a case without an answer or a
// choice without Next leaves it empty and stops the run; a case's commands are removed from the
// character before moving on, and the Question pointer is dropped every time.
void TAgentScript::Advance(const XmlElement *item)
{
    const QString type = attributeOf(item, QStringLiteral("Type"));
    CurrentItem.clear();
    if (type == TypeSay || type == TypeAction) {
        CurrentItem = attributeOf(item, QStringLiteral("Next"));
    } else if (type == TypeCase && !Answer.isEmpty()) {
        if (characterAvailable()) {
            for (int i = 0; i < item->childCount(); ++i)
                AgentControl->removeCommand(item->childAt(i)->name());
        }
        if (const XmlElement *chosen = childOf(item, Answer))
            CurrentItem = attributeOf(chosen, QStringLiteral("Next"));
        // Answered from the character: the balloon has nothing left to ask.
        // (Answered in the balloon, it is hidden and closes itself.)
        if (Question && Question->isVisible())
            Question->close();
    }
    Question = nullptr;
    m_keepGoing = !CurrentItem.isEmpty();
}

void TAgentScript::ExecuteItem(const XmlElement *item)
{
    // Every branch except show, move, animate and hide ends the loop: say and case wait for the
    // balloon, quit unloads, and unknown values and types stop.
    if (CurrentItem.isEmpty() || !item || !characterAvailable())
        return;
    CurrentType = attributeOf(item, QStringLiteral("Type"));
    if (CurrentType == TypeSay) {
        AgentControl->speak(attributeOf(item, QStringLiteral("Text")));
        m_keepGoing = false;
    } else if (CurrentType == TypeAction) {
        const QString value = attributeOf(item, QStringLiteral("Value"));
        if (value == QLatin1String("show")) {
            // show is not waited for, unlike animate and hide.
            AgentControl->show(boolAttribute(item, QStringLiteral("fast")));
        } else if (value == QLatin1String("move")) {
            moveCharacter(item);
        } else if (value == QLatin1String("animate")) {
            waitFor(AgentControl->play(attributeOf(item, QStringLiteral("Animation"))));
        } else if (value == QLatin1String("hide")) {
            waitFor(AgentControl->hide(boolAttribute(item, QStringLiteral("fast"))));
        } else if (value == QLatin1String("quit")) {
            Unload();
            m_keepGoing = false;
        } else {
            m_keepGoing = false;
        }
    } else if (CurrentType == TypeCase) {
        // The answer is cleared so that the next balloonHidden brings up the question balloon;
        // each choice is also offered as a character command under its element name.
        Answer.clear();
        for (int i = 0; i < item->childCount(); ++i) {
            const XmlElement *choice = item->childAt(i);
            const QString oral = attributeOf(choice, QStringLiteral("Oral"));
            AgentControl->addCommand(choice->name(), oral, oral, true, true);
        }
        AgentControl->speak(attributeOf(item, QStringLiteral("Text")));
        m_keepGoing = false;
    } else {
        m_keepGoing = false;
    }
}

void TAgentScript::moveCharacter(const XmlElement *item)
{
    // Without a Control attribute the offsets are absolute screen positions; with one, they are
    // relative to that control's top left, or to the form when no control has the name.
    QPoint origin(0, 0);
    const QString control = attributeOf(item, QStringLiteral("Control"));
    if (!control.isEmpty()) {
        QWidget *target = FindControl(Form, control);
        if (!target)
            target = Form;
        if (!target)
            throw TAgentScriptError("No window to point at");
        origin = target->mapToGlobal(QPoint(0, 0));
    }
    // "Top" shifts across and "Left" down: the scripts are written so.
    const int x = cut16(qint64(origin.x()) + intAttribute(item, QStringLiteral("Top"), 0));
    const int y = cut16(qint64(origin.y()) + intAttribute(item, QStringLiteral("Left"), 0));
    // Speed defaults to 50 when absent; text that is not a number reads as -1, which per moveTo's
    // contract jumps straight there.
    AgentControl->moveTo(x, y, int(intAttribute(item, QStringLiteral("Speed"), 50)));
}

void TAgentScript::waitFor(const AgentRequestPtr &request)
{
    // A null or already complete request returns at once: complete emits finished only once, so
    // connecting after it would wait out the whole limit.
    if (!request || request->Status() == 0)
        return;
    QEventLoop loop;
    QTimer limit;
    limit.setSingleShot(true);
    connect(request.get(), &AgentRequest::finished, &loop, &QEventLoop::quit);
    connect(&limit, &QTimer::timeout, &loop, &QEventLoop::quit);
    limit.start(m_waitLimitMs);
    // Runs the program's events until finished or m_waitLimitMs; the script may end, or this
    // object may be deleted meanwhile, which Run checks after each step.
    loop.exec();
}

void TAgentScript::AskQuestion(const XmlElement *item)
{
    // A new balloon is made each time; without an available character, ShowChoices is skipped, so
    // the balloon has no choices and keeps its design size.
    auto *balloon = new TfoAgentQuestion();
    Question = balloon;
    if (characterAvailable()) {
        const QRect character = AgentControl->geometry();
        balloon->ShowChoices(item, character.left(), character.top(), character.width(), character.height());
    }
    balloon->Player = this;
    balloon->show();
}

/*
 * Makes the Qt player the default, and plays each file through one QSoundEffect made on first use
 * and set to play once; later plays give that same effect a new source.
 */
#include "platform/soundplayer.h"

#include <QSoundEffect>
#include <QUrl>

SoundPlayer::~SoundPlayer() = default;

std::unique_ptr<SoundPlayer> SoundPlayer::createDefault()
{
    return std::make_unique<QtSoundPlayer>();
}

QtSoundPlayer::QtSoundPlayer() = default;
QtSoundPlayer::~QtSoundPlayer() = default;

void QtSoundPlayer::stop()
{
    if (m_effect)
        m_effect->stop();
}

void QtSoundPlayer::play(const QString &fileName)
{
    if (!m_effect) {
        m_effect = std::make_unique<QSoundEffect>();
        m_effect->setLoopCount(1);
    }
    m_effect->setSource(QUrl::fromLocalFile(fileName));
    m_effect->play();
}

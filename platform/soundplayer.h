#pragma once

#include <QString>

#include <memory>

class QSoundEffect;

// Plays one wave file at a time, asynchronously and without looping.
class SoundPlayer
{
public:
    virtual ~SoundPlayer();
    virtual void stop() = 0;
    virtual void play(const QString &fileName) = 0;

    // The player of a running program.
    static std::unique_ptr<SoundPlayer> createDefault();
};

// Stays silent: for machines without sound and for tests.
class NullSoundPlayer : public SoundPlayer
{
public:
    void stop() override {}
    void play(const QString &) override {}
};

class QtSoundPlayer : public SoundPlayer
{
public:
    QtSoundPlayer();
    ~QtSoundPlayer() override;
    void stop() override;
    void play(const QString &fileName) override;

private:
    // Made on the first play, so a program that never plays a sound never
    // opens the audio system.
    std::unique_ptr<QSoundEffect> m_effect;
};

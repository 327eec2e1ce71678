#pragma once

#include <QString>

#include <functional>
#include <memory>
#include <optional>

// One open conversation with a browser's DDE service.
class DdeConversation
{
public:
    virtual ~DdeConversation() = default;
    // The answer to a request for item; empty when the request failed.
    virtual std::optional<QString> request(const QString &item) = 0;
};

// The browser's DDE service: the program registers a service name of its
// own and hears of every other service registration, then talks to the
// browser's service. Linux browsers offer no such service.
class BrowserDde
{
public:
    // service and instance are the registered service name and its
    // instance-specific name.
    using RegistrationHandler = std::function<void(const QString &service, const QString &instance)>;

    virtual ~BrowserDde() = default;

    virtual bool start(const QString &ownService, RegistrationHandler handler) = 0;
    virtual void stop() = 0;
    // Empty when no conversation could be opened.
    virtual std::unique_ptr<DdeConversation> connect(const QString &service, const QString &topic) = 0;
};

// The Linux form: nothing to watch and nobody to talk to.
class NullBrowserDde : public BrowserDde
{
public:
    bool start(const QString &, RegistrationHandler) override { return false; }
    void stop() override {}
    std::unique_ptr<DdeConversation> connect(const QString &, const QString &) override { return nullptr; }
};

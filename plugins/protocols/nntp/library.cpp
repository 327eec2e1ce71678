#include "protocol.h"

#include "contract/sivanocore.h"
#include "core/utils.h"

// The library's one export. The host hands the address of its interface
// variable and the contract version; the library answers with its plug-in
// object once it has recognised the host.
extern "C" __attribute__((visibility("default"))) TPluginCore *CreateClass(TSivanoCore **core, double version)
{
    static TNntpProtocol *plugin = nullptr;
    try {
        if (version != SivanoContractVersion || !core || !*core)
            return nullptr;
        const QString answer = (*core)->GetOption(TShortText("version"), TShortText("")).toString();
        if (TSUtils::Unscramble(answer) != QLatin1String(SivanoIdentityText))
            return nullptr;
        if (!plugin)
            plugin = new TNntpProtocol(*core);
        return plugin;
    } catch (...) {
        return nullptr;
    }
}

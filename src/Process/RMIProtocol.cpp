/*
 * Declares the two call tables of the link and checks received calls against them. method finds a
 * selector by exact text; accepts also compares the argument count and, position by position,
 * whether a bool stands where Bool is declared. Each table is built once on first use and returned
 * by reference.
 */
#include "Process/RMIProtocol.h"

const RMIMethod* RMIProtocol::method(const QString& selector) const {
    for (const RMIMethod& m : methods) {
        if (selector == QLatin1String(m.selector))
            return &m;
    }
    return nullptr;
}

// Only bool-ness is compared, so a string or nil fits any Object position. For example,
// tellChildProcessCurrentIsAppStoreOrNot: with one QString argument fails, and with one bool
// passes.
bool RMIProtocol::accepts(const RMICall& call) const {
    const RMIMethod* m = method(call.selector);
    if (!m || m->arguments.size() != call.arguments.size())
        return false;
    for (std::size_t i = 0; i < call.arguments.size(); ++i) {
        const bool isBool = std::holds_alternative<bool>(call.arguments[i]);
        if (isBool != (m->arguments[i] == RMIArgumentType::Bool))
            return false;
    }
    return true;
}

const RMIProtocol& LosslessAndVekClientProtocol() {
    static const RMIProtocol protocol{"LosslessAndVekClientProtocol",
                                      {
                                          {"setClientLive", {}},
                                          {"LosslessOrVekExportFinish:", {RMIArgumentType::Object}},
                                          {"askServerCarefulValue", {}},
                                      }};
    return protocol;
}

const RMIProtocol& LosslessAndVekServerProtocol() {
    using T = RMIArgumentType;
    static const RMIProtocol protocol{
        "LosslessAndVekServerProtocol",
        {
            {"askClientIsAlive", {}},
            {"tellChildProcessMainBundlePath:", {T::Object}},
            {"tellChildProcessCurrentIsAppStoreOrNot:", {T::Bool}},
            {"tellChildProcessBecomeActive", {}},
            {"tellChildProcessNeedImportFile:", {T::Object}},
            {"tellChildProccessAppName:currentLanguage:mainAppVersion:",
             {T::Object, T::Object, T::Object}},
        }};
    return protocol;
}

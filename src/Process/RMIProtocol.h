#pragma once

#include <QString>
#include <variant>
#include <vector>

// The values a link call carries: nil, a string, or a BOOL. The link's protocols use no others.
using RMIValue = std::variant<std::monostate, QString, bool>;

// One call: the selector name, colons included, and its arguments in order.
struct RMICall {
    QString selector;
    std::vector<RMIValue> arguments;
};

enum class RMIArgumentType {
    Object,  // a string or nil
    Bool,
};

struct RMIMethod {
    const char* selector;
    std::vector<RMIArgumentType> arguments;
};

// A protocol: the methods one side may call on the other, in declaration order.
struct RMIProtocol {
    const char* name;
    std::vector<RMIMethod> methods;

    // Nothing when the protocol does not declare the selector.
    const RMIMethod* method(const QString& selector) const;
    // Whether the call names a declared method with arguments of the declared types.
    bool accepts(const RMICall& call) const;
};

// The calls the tool sends to the editor.
const RMIProtocol& LosslessAndVekClientProtocol();
// The calls the editor sends to the tool.
const RMIProtocol& LosslessAndVekServerProtocol();

// The object on which a connection performs received calls. performCall runs on the link's
// receive thread, one call at a time, only with calls of implementedProtocol() whose arguments
// have the declared types.
class RMITarget {
  public:
    virtual ~RMITarget() = default;
    virtual const RMIProtocol& implementedProtocol() const = 0;
    virtual void performCall(const RMICall& call) = 0;
};

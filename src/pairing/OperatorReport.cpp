#include "pairing/OperatorReport.h"

#include <QtDebug>

namespace {
OperatorReport::Sink& sink()
{
    static OperatorReport::Sink s;
    return s;
}
} // namespace

namespace OperatorReport {

void setSink(Sink s)
{
    sink() = std::move(s);
}

void tell(const QString& message)
{
    if (sink()) {
        sink()(message);
        return;
    }
    qWarning().noquote() << message;
}

} // namespace OperatorReport

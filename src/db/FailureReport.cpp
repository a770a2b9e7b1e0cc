#include "db/FailureReport.h"

#include "db/Errors.h"

#include <QDebug>

namespace {
FailureReport::Sink& sink()
{
    static FailureReport::Sink s;
    return s;
}
}

void FailureReport::setSink(Sink s) { sink() = std::move(s); }

void FailureReport::report(const std::exception& e)
{
    if (const auto* ours = dynamic_cast<const Exception*>(&e))
        report(ours->message());
    else
        report(QString::fromLocal8Bit(e.what()));
}

void FailureReport::report(const QString& message)
{
    if (sink())
        sink()(message);
    else
        qWarning().noquote() << message;
}

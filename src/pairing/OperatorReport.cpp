#include "pairing/OperatorReport.h"

#include <QtDebug>

namespace {
OperatorReport::Sink& sink()
{
    static OperatorReport::Sink s;
    return s;
}
OperatorReport::Question& question()
{
    static OperatorReport::Question q;
    return q;
}
} // namespace

namespace OperatorReport {

void setQuestion(Question q)
{
    question() = std::move(q);
}

bool confirm(const QString& text)
{
    return question() && question()(text);
}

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

// Scenario files, and the line patterns of their expect-sent steps.
#include "scenario/LinePattern.h"
#include "scenario/ScenarioScript.h"

#include <QLocale>

#include <cstddef>
#include <cstdint>

using namespace tavrin::scenario;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    ScriptError error;
    if (!parseScript(text, &error))
        (void)error.toString();
    // The first line as a pattern, the second as the line sent.
    const QStringList lines = text.split(QLatin1Char('\n'));
    static const QLocale locale(QLocale::German, QLocale::Germany);
    const LinePattern pattern(lines.value(0), locale);
    (void)pattern.matches(lines.value(1));
    (void)LinePattern::dateShape(lines.value(0));
    return 0;
}

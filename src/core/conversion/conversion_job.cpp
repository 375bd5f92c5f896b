#include "core/conversion/conversion_job.h"

#include <algorithm>

TConversionJob::TConversionJob(int row, int fileNo, const QString &input, QObject *parent)
    : QObject(parent)
    , Row(row)
    , FileNo(fileNo)
    , Input(input)
{
    Watchdog.setSingleShot(true);
    Step.setSingleShot(true);
}

double TConversionJob::DoneFraction() const
{
    const double pass = std::clamp(LastPercent, 0, 100) / 100.0;
    if (!TwoPass)
        return pass;
    return (PassNo >= 2 ? 0.5 : 0.0) + pass / 2.0;
}

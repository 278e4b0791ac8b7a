#pragma once

// What the benchmarks share: medians of timed runs, and the INI files they
// read and write.

#include <QByteArray>
#include <QElapsedTimer>

#include <algorithm>
#include <functional>
#include <vector>

// The median of the runs' times in milliseconds; work is given the run's number.
inline double medianMs(int runs, const std::function<void(int)> &work)
{
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer timer;
        timer.start();
        work(i);
        times.push_back(timer.nsecsElapsed() / 1e6);
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

// An INI file of about size bytes: sections of ten keys, CR LF line ends,
// and AccountingScript in the last section, [Options].
inline QByteArray generatedIni(qint64 size)
{
    QByteArray text;
    text.reserve(size + 4096);
    text += "; generated for the benchmark\r\n";
    for (int section = 0; text.size() < size; ++section) {
        text += "[Section" + QByteArray::number(section) + "]\r\n";
        for (int key = 0; key < 10; ++key)
            text += "Key" + QByteArray::number(key) + " = value of some length "
                + QByteArray::number(section * 10 + key) + "\r\n";
        text += "\r\n";
    }
    text += "[Options]\r\nAccountingScript=/opt/welcora/kovrapost  $type $user $nas\r\n";
    return text;
}

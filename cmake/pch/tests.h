// Precompiled for every test program. QTest itself stays out: its
// QTEST_MAIN depends on whether the program links widgets.
#include "core.h"

#include <QtCore/QProcess>
#include <QtCore/QTemporaryDir>
#include <QtTest/qsignalspy.h>
#include <QtTest/qtestcase.h>
#include <QtTest/qtestdata.h>

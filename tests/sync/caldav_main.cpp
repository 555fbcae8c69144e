/*
 * Runs the CalDAV client, sync run and sync fuzz test suites in one application and returns their
 * summed failure counts.
 */
#include <QCoreApplication>

int runCalDavClientTests(int argc, char** argv);
int runSyncRunTests(int argc, char** argv);
int runSyncFuzzTests(int argc, char** argv);

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    int failures = runCalDavClientTests(argc, argv);
    failures += runSyncRunTests(argc, argv);
    failures += runSyncFuzzTests(argc, argv);
    return failures;
}

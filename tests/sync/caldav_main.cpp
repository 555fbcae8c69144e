#include <QCoreApplication>

int runCalDavClientTests(int argc, char** argv);
int runSyncRunTests(int argc, char** argv);

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    int failures = runCalDavClientTests(argc, argv);
    failures += runSyncRunTests(argc, argv);
    return failures;
}

/*
 * Runs the five store test suites in turn inside one core application and returns the sum of their
 * results, so the process exits nonzero when any suite reports failures.
 */
#include <QCoreApplication>

int runStoreTests(int argc, char** argv);
int runStoreOrderTests(int argc, char** argv);
int runStoreSafetyTests(int argc, char** argv);
int runStoreSearchTests(int argc, char** argv);
int runRowIdentityTests(int argc, char** argv);

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    int failures = runStoreTests(argc, argv);
    failures += runStoreOrderTests(argc, argv);
    failures += runStoreSafetyTests(argc, argv);
    failures += runStoreSearchTests(argc, argv);
    failures += runRowIdentityTests(argc, argv);
    return failures;
}

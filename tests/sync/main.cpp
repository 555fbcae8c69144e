#include <QCoreApplication>

int runTodoMappingTests(int argc, char** argv);
int runMergeTests(int argc, char** argv);
int runSyncStateTests(int argc, char** argv);

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    int failures = runTodoMappingTests(argc, argv);
    failures += runMergeTests(argc, argv);
    failures += runSyncStateTests(argc, argv);
    return failures;
}

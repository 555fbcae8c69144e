/*
 * Creates one QCoreApplication, runs the data, managers, views and tool-index suites in that
 * order, and exits with the sum of what the four runners return.
 */
#include <QCoreApplication>

int runDataTests(int argc, char** argv);
int runManagersTests(int argc, char** argv);
int runViewsTests(int argc, char** argv);
int runToolIndexTests(int argc, char** argv);

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    int failures = runDataTests(argc, argv);
    failures += runManagersTests(argc, argv);
    failures += runViewsTests(argc, argv);
    failures += runToolIndexTests(argc, argv);
    return failures;
}

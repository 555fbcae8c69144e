// The note form's tests, the form framework's and those of the pop-up calendar, in one
// application.

#include <QApplication>

int runNoteFormTests(int argc, char** argv);
int runPopupCalendarTests(int argc, char** argv);
int runFormWindowTests(int argc, char** argv);

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    int failures = runNoteFormTests(argc, argv);
    failures += runPopupCalendarTests(argc, argv);
    failures += runFormWindowTests(argc, argv);
    return failures;
}

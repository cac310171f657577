#include "app/tform1.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tesmora"));
    QApplication::setApplicationVersion(QStringLiteral(TESMORA_VERSION));
    QApplication::setDesktopFileName(QStringLiteral("tesmora"));
    tesmora::TForm1 form;
    form.show();
    return QApplication::exec();
}

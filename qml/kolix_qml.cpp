// The pages, components and Theme are compiled into this library as a resource collection at
// "qrc:/"; linking it is all a program needs to load "qrc:/mainWindow.qml".
namespace kolix::qml {
void anchor() {}
} // namespace kolix::qml

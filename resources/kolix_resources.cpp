// The images and the translation are compiled into this library as resource collections;
// linking it is all a program needs to reach ":/My_resource/..." and ":/i18n/turkish.qm".
namespace kolix::resources {
void anchor() {}
} // namespace kolix::resources

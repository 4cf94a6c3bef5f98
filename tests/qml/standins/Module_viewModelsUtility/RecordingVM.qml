import QtQml

StandInBase {
}

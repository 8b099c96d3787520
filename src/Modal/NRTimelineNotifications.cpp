/*
 * Posts the clip's two notifications through the default notification center, turning the name
 * into a QString and the number into a QVariant int, with no sender.
 */
#include "Modal/NRTimelineNotifications.h"

#include <QString>
#include <QVariant>

#include "Platform/NotificationCenter.h"

void postTimelineEditParamWillChange(int32_t number) {
    NotificationCenter::defaultCenter().postNotification(
        QString::fromLatin1(NRTimelineEditParamWillChangeNotification), nullptr,
        QVariant(static_cast<int>(number)));
}

void postTimelineEditParamChanged(int32_t number) {
    NotificationCenter::defaultCenter().postNotification(
        QString::fromLatin1(NRTimelineEditParamChangedNotification), nullptr,
        QVariant(static_cast<int>(number)));
}

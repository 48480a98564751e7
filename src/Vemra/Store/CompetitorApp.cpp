#include "Vemra/Store/CompetitorApp.h"

namespace Vemra {

CompetitorApp::CompetitorApp(qint64 adamID_, QString name_, QString developer_, std::optional<QString> subtitle_,
                             std::optional<QUrl> iconURL_, QDateTime addedAt_)
    : adamID(adamID_),
      name(std::move(name_)),
      developer(std::move(developer_)),
      subtitle(std::move(subtitle_)),
      iconURL(std::move(iconURL_)),
      addedAt(std::move(addedAt_)) {}

} // namespace Vemra

#include "app/start/start_up.h"

#include "app/start/abandoned_work.h"
#include "app/window/tform1.h"

namespace tesmora {

void startUp(
    TForm1& form, const recovery::JournalFolder* folder, const std::optional<std::string>& file, Dialogs& startDialogs)
{
    form.startJournal(folder);
    if (folder)
        offerAbandonedWork(*folder, form, file.has_value(), startDialogs);
    form.show();
    // A desktop's "Open with" hands over the file to show, as the bytes
    // given: decoded to text, a name that is not UTF-8 would no longer find
    // the file.
    if (file)
        form.openAtStart(*file);
}

} // namespace tesmora

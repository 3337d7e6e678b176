/*
 * Takes one stored request from the operator check through the form and back to the store. run()
 * loads it once, then goes round between form and store until the request is saved, the clerk
 * cancels, the operator rule refuses or the request is gone. A failed write or a declined
 * overwrite leads back to the form. applicant() and before() are set only by a run that ends in
 * Saved.
 */
#include "requestform/RequestChange.h"

#include "platform/os/ErrorReport.h"
#include "platform/os/MessagePort.h"
#include "requestform/RequestForm.h"
#include "requestform/RequestWriteProgress.h"
#include "requests/OperatorRule.h"
#include "startup/Program.h"

RequestChange::RequestChange(Program& program, const requests::Officials& officials)
    : program_(program), officials_(officials)
{
}

RequestChange::Outcome RequestChange::run(qint64 id, const QString& operatorOfRow, QWidget* anchor)
{
    // Checked before the form is touched, so a refusal leaves its contents alone.
    if (const auto refusal = requests::operatorRefusal(requests::Action::Change, program_.currentUser, operatorOfRow)) {
        program_.messages().warningBalloon(*refusal, anchor);
        return Outcome::Refused;
    }
    RequestForm* form = program_.windows().requestForm();
    if (!form)
        return Outcome::Cancelled;
    requests::RequestStore store(program_);
    std::optional<requests::Request> stored;
    {
        // The block destroys the progress object before the message or the form is shown.
        RequestWriteProgress progress(program_, QStringLiteral("Modificare..."), 3);
        form->clearRequestForm();
        stored = store.load(id);
        if (stored)
            form->loadRequest(*stored);
    }
    if (!stored) {
        program_.messages().mesaj(QStringLiteral("Modificare cerere"), QLatin1String(requests::kRequestGoneText),
                                  msg::Error, msg::OK);
        return Outcome::Gone;
    }
    for (;;) {
        if (!form->editRequest(false))
            return Outcome::Cancelled;
        requests::Request edited = form->request();
        // The request is built anew from the form on each pass, so the id, the two flags and the
        // digest are copied again from the first load.
        edited.id = id;
        edited.hasAut = stored->hasAut;
        edited.hasUrb = stored->hasUrb;
        edited.loadedDigest = stored->loadedDigest;
        requests::SaveResult result;
        try {
            RequestWriteProgress progress(program_, QStringLiteral("Memorare..."), 7);
            result = store.change(edited, officials_, false, progress.step());
        } catch (const std::exception&) {
            os::reportCurrentError(program_.messages());
            // The form is not reloaded, so it opens again with what was typed.
            continue;
        }
        if (result.outcome == requests::SaveResult::Outcome::ChangedMeanwhile) {
            // Another workstation saved the request since it was read: its
            // change is overwritten only when the clerk says so.
            if (program_.messages().mesaj(QLatin1String(requests::kChangedMeanwhileTitle), result.message,
                                          msg::Confirmation, msg::Da | msg::Nu)
                != msg::Yes)
                continue;
            try {
                RequestWriteProgress progress(program_, QStringLiteral("Memorare..."), 7);
                // The third argument is now true, after the clerk's consent. This result goes
                // through the same checks below, since the request may have been deleted or the
                // change refused in the meantime.
                result = store.change(edited, officials_, true, progress.step());
            } catch (const std::exception&) {
                os::reportCurrentError(program_.messages());
                continue;
            }
        }
        if (result.outcome == requests::SaveResult::Outcome::NotAllowed) {
            program_.messages().warningBalloon(result.message, anchor);
            return Outcome::Refused;
        }
        if (result.outcome == requests::SaveResult::Outcome::Gone) {
            program_.messages().mesaj(QStringLiteral("Modificare cerere"), result.message, msg::Error, msg::OK);
            return Outcome::Gone;
        }
        // An outcome not handled above and not done goes back to the form.
        if (result.done())
            break;
    }
    applicant_ = form->applicant();
    before_ = stored->stored.cereri;
    return Outcome::Saved;
}

/*
 * Builds the start-up decision from local state: the stored programs, the account and any
 * password-reset token left in SharedData. launch() reads the stored program list and starts a
 * program sync. It fills one Launch value and fulfils the promise with it.
 * determineStoryboardNameForPrograms supplies the storyboard for a signed-in member.
 */
#include "App/LaunchDecision/LaunchDirector.h"

#include "App/SharedData.h"
#include "Services/Account/AccountService.h"
#include "Services/Program/ProgramService.h"
#include "Services/Program/TemplateService.h"

pt::Promise<Launch> LaunchDirector::launch() const
{
    const AccountService accountService;
    // The executor runs within this call, since launch() returns an already fulfilled promise, so
    // the reference to the local accountService is still valid while it runs.
    return pt::Promise<Launch>(
        [&accountService](pt::Promise<Launch>::Fulfil fulfil, pt::Promise<Launch>::Reject) {
            const ProgramService programService;
            const ProgramList programs = programService.programs();
            // The sync starts on every decision, even when programs are stored; its promise is
            // only handed out when the list is empty.
            pt::Promise<ProgramList> sync = programService.syncPrograms();

            Launch launch;
            const AccountPtr account = accountService.account();

            const QString resetToken =
                SharedData::shared().value(SharedData::ResetPasswordTokenKey).toString();
            if (!resetToken.isEmpty()) {
                launch.updatePassword = true;
                launch.updatePasswordToken = resetToken;
            }

            // An empty stored list makes the route wait on that sync instead of choosing a
            // storyboard from programs.
            launch.requiresPrograms = programs.isEmpty();
            if (launch.requiresPrograms)
                launch.programsPromise = std::as_const(sync);

            const bool signedIn = AccountService::isSignedIn(account);
            launch.requiresLogin = !signedIn;
            // Exactly one of requiresLogin and subscriptionCheckPending is true.
            launch.subscriptionCheckPending = signedIn;
            if (signedIn)
                launch.storyboardName = determineStoryboardNameForPrograms(programs);

            fulfil(std::move(launch));
        });
}

std::optional<QString>
LaunchDirector::determineStoryboardNameForPrograms(const ProgramList &programs)
{
    // Guards first(), which needs a non-empty list.
    if (programs.isEmpty())
        return std::nullopt;
    return TemplateService::storyboardForTemplateIdentifier(programs.first()->masterTemplate());
}

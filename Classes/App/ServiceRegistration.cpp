/*
 * Wires the app's concrete services and screens into their shared seams in one fixed sequence.
 * registerAll sets up the image source and limits, downloads, brand, reset-link handling and
 * audio. It then registers every storyboard and starts reacting to memory pressure.
 * registerScreens keeps the placeholder-before-template order that lets each template's first
 * screen override its placeholder.
 */
#include "App/ServiceRegistration.h"

#include "App/AppImageLimit.h"
#include "App/AppMemoryPressure.h"
#include "App/AppServices.h"
#include "Platform/Core/ImageSource.h"
#include "Platform/Net/ImageLoader/ImageLoader.h"
#include "Services/Audio/AudioServiceInstall.h"
#include "Services/Brand/BrandService.h"
#include "Services/Brand/BrandSetupService.h"
#include "Services/Download/DownloadService.h"
#include "Templates/Essentials/View/Discover/EssentialsDiscoverStoryboard.h"
#include "Templates/Essentials/View/Exercise/EssentialsContentStoryboard.h"
#include "View/Audio/AudioStoryboard.h"
#include "View/Launch/LaunchStoryboard.h"
#include "View/Launch/UpdatePasswordPresentation.h"
#include "View/Login/LoginStoryboard.h"

namespace ServiceRegistration {

namespace {

void registerScreens()
{
    // Placeholders first: a template's own first screen registers later and replaces them.
    LaunchStoryboard::registerTemplatePlaceholders();
    LaunchStoryboard::registerLaunchStoryboard();
    LoginStoryboard::registerLoginStoryboard();
    EssentialsDiscoverStoryboard::registerDiscoverScreens();
    EssentialsContentStoryboard::registerContentScreens();
    AudioStoryboard::registerAudioStoryboard();
}

} // namespace

void registerAll()
{
    // The shared image source wraps the shared ImageLoader, so images everywhere go through the
    // one loader.
    pt::ImageSource::setShared(std::make_shared<pt::ImageLoaderSource>(pt::ImageLoader::shared()));
    AppImageLimit::install();
    // The download service is built on its first call, which comes after the database opens.
    DownloadService::install();
    // The brand seam points at the BrandSetupService singleton, which lives for the whole process.
    AppServices::setBrand(&BrandSetupService::shared());
    UpdatePasswordPresentation::installResetLinkHandling();
    AudioServiceInstall::install();
    // Screens are registered only after every service above is installed.
    registerScreens();
    // Memory-pressure handling starts last, once everything it could affect is installed.
    AppMemoryPressure::start();
}

} // namespace ServiceRegistration

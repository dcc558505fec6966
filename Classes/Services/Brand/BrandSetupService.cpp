/*
 * Forwards start-up's brand steps to the BrandService singleton. When no brand has been loaded,
 * the brand layer is a default-constructed layer, so callers always get a layer.
 */
#include "Services/Brand/BrandSetupService.h"

#include "Services/Brand/BrandService.h"

BrandSetupService &BrandSetupService::shared()
{
    static BrandSetupService instance;
    return instance;
}

void BrandSetupService::loadConfig()
{
    BrandService::shared().loadConfig();
}

BrandConfigLayer BrandSetupService::brandLayer() const
{
    const auto brand = BrandService::shared().brand();
    return brand ? brand->configLayer() : BrandConfigLayer{};
}

void BrandSetupService::applyBrand()
{
    BrandService::shared().applyBrand();
}

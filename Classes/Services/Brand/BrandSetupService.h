#pragma once

#include "App/AppServices.h"

// Start-up's brand steps carried out by BrandService: the brand files and the style tables,
// the brand's configuration layer, and the global appearance. Start-up registers it with
// AppServices::setBrand(&BrandSetupService::shared()).
class BrandSetupService : public BrandSetup
{
public:
    static BrandSetupService &shared();

    void loadConfig() override;
    BrandConfigLayer brandLayer() const override;
    void applyBrand() override;
};

#pragma once

class frmKonfiguratorEx;

/// The catalogue's maintenance: adding, renaming and deleting groups, manufacturers
/// and products, each asked and confirmed through the Prompter and written through
/// CatalogueStore, then shown in the window's panes. The window owns one and forwards
/// its commands to it; the group and manufacturer commands act on the focused pane.
class CatalogueMaintenance
{
public:
    explicit CatalogueMaintenance(frmKonfiguratorEx& window) : w(window) {}

    void AddNewGrpMft();
    void EditGrpMft();
    void DeleteGrpMft();
    void DeleteAllGrpMft();

    void AddNewProduct();
    void EditProduct();
    void DeleteProduct();
    void DeleteAllProduct();

private:
    frmKonfiguratorEx& w;
};

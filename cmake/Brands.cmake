# A brand is a build constant: hosts and launchers are built once per brand.
set(DOCK_BRANDS Vendrel Ostrick Palumo Zentiq)

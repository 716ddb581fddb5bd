# The unchanged program end to end on the two-screen desktop: bare, under openbox, and on the laptop
# machine that has no pad.
inkvale_add_test(tst_e2e_road SCRIPT e2e_road.sh DESKTOP two-screen LABELS e2e)
inkvale_add_test(tst_e2e_road_openbox SCRIPT e2e_road.sh DESKTOP two-screen WINDOW_MANAGER LABELS e2e)
inkvale_add_test(tst_e2e_laptop SCRIPT e2e_road.sh DESKTOP two-screen LABELS e2e
  ENVIRONMENT INKVALE_E2E_MACHINE=laptop)

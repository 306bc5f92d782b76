# VALLEY_RUN: the timed run up the valley of the ridge terrain, 26 km from
# its south end to the gate at its north end within 100 seconds, past missile
# sites, gun emplacements and a fighter, under the 500 m ceiling of the
# enemy's radar.
set(MISSION 4)
set(LABEL VALLEY_RUN)

# Key events, one "frame:key:down|up" each, made into script lines.
function(keys out)
  set(text "")
  foreach(event IN LISTS ARGN)
    string(REPLACE ":" " key " event "${event}")
    string(REGEX REPLACE " key (down|up)$" " \\1" event "${event}")
    string(APPEND text "${event}\n")
  endforeach()
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

# The winning pilot keeps the throttle where it is and flies straight up
# the middle of the valley 240 to 290 m high (75 m or more over the floor),
# under the ceiling, wide of the guns on either side and too low for the
# fighter coming down the valley to get its gun on the jet. The nose is
# held level by the keyboard's steps alone: S back at first, then a short
# press of W every second or so against the climb the jet takes as it
# gains speed. It passes the gate after about 81 seconds.
keys(WIN
  40:KS:down 45:KS:up 107:KW:down 109:KW:up 194:KW:down 195:KW:up 223:KW:down
  225:KW:up 279:KW:down 281:KW:up 326:KW:down 328:KW:up 370:KW:down 372:KW:up
  409:KW:down 411:KW:up 447:KW:down 449:KW:up 482:KW:down 484:KW:up
  515:KW:down 517:KW:up 548:KW:down 550:KW:up 578:KW:down 580:KW:up
  608:KW:down 610:KW:up 638:KW:down 640:KW:up 666:KW:down 668:KW:up
  694:KW:down 696:KW:up 721:KW:down 723:KW:up 748:KW:down 750:KW:up
  774:KW:down 776:KW:up 799:KW:down 801:KW:up 824:KW:down 826:KW:up
  849:KW:down 851:KW:up 873:KW:down 875:KW:up 898:KW:down 900:KW:up
  921:KW:down 923:KW:up 945:KW:down 947:KW:up 968:KW:down 970:KW:up
  991:KW:down 993:KW:up 1014:KW:down 1016:KW:up 1036:KW:down 1038:KW:up
  1059:KW:down 1061:KW:up 1081:KW:down 1083:KW:up 1103:KW:down 1105:KW:up
  1124:KW:down 1126:KW:up 1146:KW:down 1148:KW:up 1167:KW:down 1169:KW:up
  1188:KW:down 1190:KW:up 1209:KW:down 1211:KW:up 1230:KW:down 1232:KW:up
  1251:KW:down 1253:KW:up 1272:KW:down 1274:KW:up 1292:KW:down 1294:KW:up
  1313:KW:down 1315:KW:up 1333:KW:down 1335:KW:up 1353:KW:down 1355:KW:up
  1373:KW:down 1375:KW:up 1393:KW:down 1395:KW:up 1413:KW:down 1415:KW:up
  1433:KW:down 1435:KW:up 1453:KW:down 1455:KW:up 1472:KW:down 1474:KW:up
  1492:KW:down 1494:KW:up 1512:KW:down 1514:KW:up 1531:KW:down 1533:KW:up
  1550:KW:down 1552:KW:up 1570:KW:down 1572:KW:up 1589:KW:down 1591:KW:up
  1608:KW:down 1610:KW:up 1627:KW:down 1629:KW:up 1646:KW:down 1648:KW:up
  1665:KW:down 1667:KW:up 1684:KW:down 1686:KW:up 1703:KW:down 1705:KW:up
  1722:KW:down 1724:KW:up 1741:KW:down 1743:KW:up 1760:KW:down 1762:KW:up
  1778:KW:down 1780:KW:up 1797:KW:down 1799:KW:up 1816:KW:down 1818:KW:up
  1834:KW:down 1836:KW:up 1852:KW:down 1854:KW:up 1871:KW:down 1873:KW:up
  1889:KW:down 1891:KW:up 1908:KW:down 1910:KW:up 1926:KW:down 1928:KW:up
  1944:KW:down 1946:KW:up 1963:KW:down 1965:KW:up 1981:KW:down 1983:KW:up
  1999:KW:down 2001:KW:up 2017:KW:down 2019:KW:up 2035:KW:down 2037:KW:up
  2053:KW:down 2055:KW:up 2071:KW:down 2073:KW:up 2089:KW:down 2091:KW:up
  2107:KW:down 2109:KW:up 2125:KW:down 2127:KW:up 2142:KW:down 2144:KW:up
  2160:KW:down 2162:KW:up 2178:KW:down 2180:KW:up 2196:KW:down 2198:KW:up
  2213:KW:down 2215:KW:up 2231:KW:down 2233:KW:up 2249:KW:down 2251:KW:up
  2266:KW:down 2268:KW:up 2284:KW:down 2286:KW:up 2301:KW:down 2303:KW:up
  2319:KW:down 2321:KW:up 2336:KW:down 2338:KW:up 2354:KW:down 2356:KW:up
  2371:KW:down 2373:KW:up 2389:KW:down 2391:KW:up 2406:KW:down 2408:KW:up
  2423:KW:down 2425:KW:up 2441:KW:down 2443:KW:up 2458:KW:down 2460:KW:up
  2475:KW:down 2477:KW:up 2492:KW:down 2494:KW:up 2510:KW:down 2512:KW:up
  2527:KW:down 2529:KW:up 2544:KW:down 2546:KW:up 2561:KW:down 2563:KW:up
  2578:KW:down 2580:KW:up 2595:KW:down 2597:KW:up 2612:KW:down 2614:KW:up)
set(WIN_FRAMES 2700)

# The losing pilot flies the same line about 300 m high: the fighter gets the
# jet in its sights south of the lake and shoots it down, and the mission
# fails.
keys(LOSE
  40:KS:down 48:KS:up 94:KW:down 96:KW:up 157:KW:down 159:KW:up 209:KW:down
  211:KW:up 256:KW:down 258:KW:up 298:KW:down 300:KW:up 337:KW:down 339:KW:up
  373:KW:down 375:KW:up 409:KW:down 411:KW:up 443:KW:down 445:KW:up
  474:KW:down 476:KW:up 506:KW:down 508:KW:up 536:KW:down 538:KW:up
  566:KW:down 568:KW:up 595:KW:down 597:KW:up 623:KW:down 625:KW:up
  650:KW:down 652:KW:up 677:KW:down 679:KW:up 704:KW:down 706:KW:up
  730:KW:down 732:KW:up 755:KW:down 757:KW:up 781:KW:down 783:KW:up
  806:KW:down 808:KW:up 830:KW:down 832:KW:up 854:KW:down 856:KW:up
  878:KW:down 880:KW:up 902:KW:down 904:KW:up 925:KW:down 927:KW:up
  948:KW:down 950:KW:up 971:KW:down 973:KW:up 993:KW:down 995:KW:up
  1016:KW:down 1018:KW:up 1038:KW:down 1040:KW:up 1060:KW:down 1062:KW:up
  1082:KW:down 1084:KW:up 1104:KW:down 1106:KW:up 1125:KW:down 1127:KW:up
  1146:KW:down 1148:KW:up 1168:KW:down 1170:KW:up 1189:KW:down 1191:KW:up
  1210:KW:down 1212:KW:up 1231:KW:down 1233:KW:up 1251:KW:down 1253:KW:up
  1272:KW:down 1274:KW:up 1292:KW:down 1294:KW:up 1313:KW:down 1315:KW:up
  1333:KW:down 1335:KW:up 1353:KW:down 1355:KW:up 1373:KW:down 1375:KW:up
  1393:KW:down 1395:KW:up 1413:KW:down 1415:KW:up 1433:KW:down 1435:KW:up
  1452:KW:down 1454:KW:up 1472:KW:down 1474:KW:up 1492:KW:down 1494:KW:up
  1511:KW:down 1513:KW:up 1531:KW:down 1533:KW:up 1593:KS:down 1857:KW:down
  1857:KS:up 1858:KW:up)
set(LOSE_FRAMES 1900)

# The first seconds: the valley ahead under the haze, the sun, the jet and
# the HUD with the mission time.
set(SHOT_FRAME 150)

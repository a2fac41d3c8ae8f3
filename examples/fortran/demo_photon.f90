! demo_photon from Fortran, through the kelvor module: three rounds over three
! numbered sets, each with its parameters and a table of x*gluon at Q = 100
! GeV (from structp for set numbers 300 to 399, from pftopdg otherwise).
program demo_photon
  use kelvor
  implicit none
  character(len=20) :: parm(20)
  double precision :: value(20), mz, a, lambda4, lambda5, x, scale, g, f(-6:6), p2
  double precision :: upv, dnv, usea, dsea, str, chm, bot, top, glu
  integer(kind=4) :: numbers(3), number, place, member, ip2
  integer :: round, j, k
  character(len=20) :: silent

  ! the control blocks get their starting contents at their first use
  call slot_init()
  silent = 'SILENT'
  do k = 1, 20
    kelvor_zepcontrol%words(k, 19) = silent(k:k)
  end do
  parm = ' '
  parm(1) = 'DEFAULT'
  value = 0.0d0
  numbers = [20200, 20201, 231]

  do round = 1, 3
    do j = 1, 3
      number = numbers(j)
      write (*, *) repeat('-', 45)
      value(1) = dble(number)
      call pdfset(parm, value)
      mz = 91.187d0
      a = alphaspdf(mz)
      place = j
      member = 0
      call getlam4m(place, member, lambda4)
      call getlam5m(place, member, lambda5)
      write (*, *) number, a, w50513(1), w50513(2), w50513(3), w50513(4), lambda4, lambda5
      do k = 1, 9
        x = dble(10 * k) * 0.001d0
        scale = 100.0d0
        if (number >= 300 .and. number <= 399) then
          p2 = 0.0d0
          ip2 = 0
          call structp(x, scale, p2, ip2, upv, dnv, usea, dsea, str, chm, bot, top, glu)
          g = glu
        else
          call pftopdg(x, scale, f)
          g = f(0)
        end if
        write (*, *) x, g
      end do
    end do
  end do

end program demo_photon

! demo_uncert from Fortran, through the kelvor module: one MRST2006 set in all
! three slots; the charm density at Q = 10 GeV with its asymmetric and
! symmetric uncertainties from the set's pairs of error members.
program demo_uncert
  use kelvor
  implicit none
  integer, parameter :: npoints = 10, flavour = 4
  character(len=80) :: name
  integer(kind=4) :: nset, n, neigen, k, central, plus, minus, one, two, three
  integer :: i
  double precision :: xmin, xmax, xhigh, q, f(-6:6), fp, fm, dp, dm
  double precision :: x(npoints), c(npoints), p(npoints), m(npoints), s(npoints)

  call setzepparm('LOWKEY')
  name = 'MRST2006nnlo.QXgrid'
  do nset = 1, 3
    call initpdfsetbynamem(nset, name)
  end do
  one = 1
  two = 2
  three = 3
  call numberpdfm(one, n)
  neigen = n / 2
  write (*, *) 'Number of eigensets in this fit = ', neigen
  central = 0
  call getxmin(central, xmin)
  call getxmax(central, xmax)
  write (*, *) 'Valid x-range = [', xmin, ', ', xmax, ']'

  q = 10.0d0
  xhigh = xmax * dble(0.9)
  call initpdfm(one, central)
  do i = 1, npoints
    x(i) = xlogdist_x(xmin, xhigh, i - 1, npoints)
    call evolvepdfm(one, x(i), q, f)
    c(i) = f(flavour)
    p(i) = 0.0d0
    m(i) = 0.0d0
    s(i) = 0.0d0
  end do
  do k = 1, neigen
    plus = 2 * k - 1
    minus = 2 * k
    call initpdfm(two, plus)
    call initpdfm(three, minus)
    do i = 1, npoints
      call evolvepdfm(two, x(i), q, f)
      fp = f(flavour)
      call evolvepdfm(three, x(i), q, f)
      fm = f(flavour)
      dp = fp - c(i)
      dm = fm - c(i)
      p(i) = p(i) + max(dp, dm, 0.0d0)**2
      m(i) = m(i) + min(dp, dm, 0.0d0)**2
      s(i) = s(i) + (fp - fm)**2
    end do
  end do

  write (*, *) 'flavour = ', flavour, '    Asymmetric (%)   Symmetric (%)'
  write (*, *) '     x    Q**2    xf(x)    plus    minus      +-      '
  do i = 1, npoints
    write (*, '(1x, f10.7, f5.0, es10.2, 3f8.2)') x(i), q * q, c(i), &
        100.0d0 * sqrt(p(i)) / c(i), 100.0d0 * sqrt(m(i)) / c(i), &
        100.0d0 * 0.5d0 * sqrt(s(i)) / c(i)
  end do

contains

  ! Point i of n points spaced evenly in log10 x from xlow to xhigh.
  double precision function xlogdist_x(xlow, xhigh, i, n)
    double precision, intent(in) :: xlow, xhigh
    integer, intent(in) :: i, n
    double precision :: fraction
    fraction = dble(i) / dble(n - 1)
    xlogdist_x = 10.0d0**(log10(xlow) + fraction * (log10(xhigh) - log10(xlow)))
  end function

end program demo_uncert
